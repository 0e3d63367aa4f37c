quenlo_add_test(tst_edittemplates edit/tst_edittemplates.cpp GUI DB)
