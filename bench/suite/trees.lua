local function bottom_up(d)
    if d == 0 then return {false, false} end
    return {bottom_up(d - 1), bottom_up(d - 1)}
end
local function check(t)
    if not t[1] then return 1 end
    return 1 + check(t[1]) + check(t[2])
end
local total = 0
for i = 1, 8 do total = total + check(bottom_up(16)) end
print(total)
