quenlo_add_test(tst_reportvoucher vouchers/tst_reportvoucher.cpp DB)
quenlo_add_test(tst_voucherprinter vouchers/tst_voucherprinter.cpp GUI DB)
quenlo_add_test(tst_vouchersession vouchers/tst_vouchersession.cpp vouchers/VoucherFixture.cpp DB)
quenlo_add_test(tst_voucherscreen vouchers/tst_voucherscreen.cpp vouchers/VoucherFixture.cpp GUI DB)
