local f = assert(io.open("bench-data.txt", "rb"))
local whole = f:read("a")
f:close()
local size = #whole
whole = nil
local n, len = 0, 0
for line in io.lines("bench-data.txt") do n = n + 1; len = len + #line end
print(size .. " " .. n .. " " .. len)
