quenlo_add_test(tst_userservice users/tst_userservice.cpp DB)
quenlo_add_test(tst_userscreens users/tst_userscreens.cpp GUI DB)
