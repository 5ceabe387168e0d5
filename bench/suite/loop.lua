local x = 0
for i = 1, 10000000 do x = (x + i) % 1000003 end
print(x)
