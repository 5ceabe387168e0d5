local buf = {}
for i = 1, 1000000 do buf[#buf + 1] = "0123456789" end
buf[#buf + 1] = "needle"
for i = 1, 100 do buf[#buf + 1] = "0123456789" end
local s = table.concat(buf)
print(#s .. " " .. s:find("needle", 1, true))
