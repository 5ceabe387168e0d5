Tovra [Title: "start-up"]
