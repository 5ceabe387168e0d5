Tovra [Title: "Date edge cases"]

; leap years
probe 28-Feb-2000 + 1                   ;== 29-Feb-2000
probe 28-Feb-1900 + 1                   ;== 1-Mar-1900
probe 28-Feb-2004 + 1                   ;== 29-Feb-2004

probe 1-Jan-2011 - 1                    ;== 31-Dec-2010
d: 31-Jan-2011 d/month: 2 probe d       ;== 3-Mar-2011

; zones and missing times compare in UTC
probe 1-Jan-2011/23:00+1:00 = 1-Jan-2011/22:00 ;== true
probe 1-Jan-2011 = 1-Jan-2011/12:00     ;== true
probe 1-Jan-2011/1:00+2:00 < 1-Jan-2011/0:30 ;== true
probe 1-Jan-2011/1:00+2:00 < 31-Dec-2010/23:30 ;== true

probe 1-Jan-2011 - 1-Jan-2010           ;== 365
probe 1-Jan-2011/10:00+5:00 - 1-Jan-2010/1:00-3:00 ;== 365

d: 1-Jan-2011 probe d/weekday           ;== 6
probe 1-Jan-2011/23:00 + 2:00           ;== 2-Jan-2011/1:00
probe make date! [2011 3 5]             ;== 5-Mar-2011
probe make date! [5 3 2011]             ;== 5-Mar-2011

; differences as times stop at 24855 days
probe difference 2-Jan-2000 1-Jan-2000/12:00 ;== 12:00
probe difference 1-Jan-2000 + 24855 1-Jan-2000 ;== 596520:00
probe error-of [difference 1-Jan-2000 + 24856 1-Jan-2000] ;== math/overflow

; random of a date without a time
probe date? random 1-Jan-2000           ;== true
