quenlo_add_test(tst_listplans queries/tst_listplans.cpp DB)
