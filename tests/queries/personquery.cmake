quenlo_add_test(tst_personquery queries/tst_personquery.cpp GUI DB)
quenlo_add_test(tst_accounthistory queries/tst_accounthistory.cpp GUI DB)
