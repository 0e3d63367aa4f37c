quenlo_add_test(tst_money base/tst_money.cpp)
quenlo_add_test(tst_textroutines base/tst_textroutines.cpp)
quenlo_add_test(tst_passwordcipher base/tst_passwordcipher.cpp)
quenlo_add_test(tst_datafolder base/tst_datafolder.cpp)
