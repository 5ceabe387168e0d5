local buf = {}
for i = 1, 270000 do
    buf[#buf + 1] = "r" .. i .. ",alpha,beta," .. (i % 1000) .. ",gamma delta\n"
end
local text = table.concat(buf)
local n, len = 0, 0
for f in text:gmatch("[^,\n]+") do n = n + 1; len = len + #f end
print(#text .. " " .. n .. " " .. len)
