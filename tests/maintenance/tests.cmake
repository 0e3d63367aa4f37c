quenlo_add_test(tst_yearend maintenance/tst_yearend.cpp DB)
quenlo_add_test(tst_backup maintenance/tst_backup.cpp DB)
quenlo_add_test(tst_maintenancescreens maintenance/tst_maintenancescreens.cpp GUI DB)
quenlo_add_test(tst_databaselogin maintenance/tst_databaselogin.cpp GUI)
