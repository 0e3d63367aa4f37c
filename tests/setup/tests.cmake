quenlo_add_test(tst_setup setup/tst_setup.cpp DB)
quenlo_add_test(tst_demovouchers setup/tst_demovouchers.cpp DB)
add_dependencies(tst_setup quenloctl)
