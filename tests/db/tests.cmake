quenlo_add_test(tst_connectionconfig db/tst_connectionconfig.cpp)
quenlo_add_test(tst_schema db/tst_schema.cpp DB)
quenlo_add_test(tst_datalayer db/tst_datalayer.cpp DB)
quenlo_add_test(tst_nameindex db/tst_nameindex.cpp DB)
