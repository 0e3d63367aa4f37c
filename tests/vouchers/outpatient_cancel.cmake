quenlo_add_test(tst_vouchercancel vouchers/tst_vouchercancel.cpp DB)
quenlo_add_test(tst_outpatientvoucher vouchers/tst_outpatientvoucher.cpp DB)
quenlo_add_test(tst_vouchercancelscreens vouchers/tst_vouchercancelscreens.cpp GUI DB)
quenlo_add_test(tst_tfrmmzbx vouchers/tst_tfrmmzbx.cpp GUI DB)
