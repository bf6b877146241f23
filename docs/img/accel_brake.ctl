0 Acceleration=1
14 Acceleration=0 BrakeReverse=1
19 BrakeReverse=0
