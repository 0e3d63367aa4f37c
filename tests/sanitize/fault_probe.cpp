// One fault of each kind the sanitizer build must catch, chosen by the first argument; the
// sanitize_child_* suites start it the way a suite starts quenloctl.
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
void* volatile held;
volatile int big = INT_MAX;
volatile int one = 1;
volatile int past = 2;
int* volatile slot; // hides the array's size from the compiler, so AddressSanitizer sees the read
} // namespace

int main(int argc, char** argv)
{
    const char* fault = argc > 1 ? argv[1] : "";
    if (std::strcmp(fault, "leak") == 0) {
        held = std::malloc(64);
        held = nullptr;
    } else if (std::strcmp(fault, "overflow") == 0) {
        slot = new int[2]();
        int* a = slot;
        const int v = a[past];
        delete[] a;
        return v;
    } else if (std::strcmp(fault, "undefined") == 0) {
        const int sum = big + one;
        return sum < 0 ? 3 : 0;
    }
    return 0;
}
