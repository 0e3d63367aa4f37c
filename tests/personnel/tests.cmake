quenlo_add_test(tst_personnel personnel/tst_personnel.cpp DB)
quenlo_add_test(tst_personnelscreens personnel/tst_personnelscreens.cpp GUI DB)
