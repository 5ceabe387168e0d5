local h = {}
local n = 0
for i = 1, 200000 do h["k" .. i] = i; n = n + 1 end
local sum = 0
for i = 1, 200000 do sum = (sum + h["k" .. i]) % 1000003 end
print(n .. " " .. sum)
