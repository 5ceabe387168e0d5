local b = {}
local v = 1
for i = 1, 1000000 do v = (v * 75 + 74) % 65537; b[#b + 1] = v end
local sum = 0
for _, x in ipairs(b) do sum = (sum + x) % 1000003 end
local c = table.move(b, 1, #b, 1, {})
table.sort(c)
print(sum .. " " .. c[1] .. " " .. c[500000] .. " " .. c[#c])
