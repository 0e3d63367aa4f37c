# The benchmarks' generators: what they write must be a register the program accepts.
quenlo_add_test(tst_benchdata bench/tst_benchdata.cpp DB)
target_link_libraries(tst_benchdata PRIVATE quenlo_bench_support)
