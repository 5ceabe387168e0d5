local function mold(v, out)
    local t = type(v)
    if t == "table" then
        out[#out + 1] = "{"
        for i = 1, #v do mold(v[i], out); out[#out + 1] = "," end
        out[#out + 1] = "}"
    elseif t == "string" then
        out[#out + 1] = string.format("%q", v)
    elseif math.type(v) == "float" then
        out[#out + 1] = string.format("%.17g", v)
    else
        out[#out + 1] = tostring(v)
    end
end
local data = {}
for i = 1, 100000 do data[i] = {i, "s" .. i, {i, i + 1}, 2.5, "word"} end
local out = {}
mold(data, out)
local text = table.concat(out)
local back = load("return " .. text)()
local sum = 0
for _, e in ipairs(back) do sum = (sum + e[1] + e[3][2]) % 1000003 end
print(#back .. " " .. sum)
