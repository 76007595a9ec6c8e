// Gives a libFuzzer program the folder its crash inputs belong in: its own corpus, where every
// build replays them. An -artifact_prefix on the command line still wins.
#include <cstring>
#include <vector>

namespace {
const char prefixOption[] = "-artifact_prefix=";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], prefixOption, sizeof prefixOption - 1) == 0) {
            return 0;
        }
    }
    // libFuzzer reads the flags after this returns; the new vector lives as long as the program.
    static std::vector<char*> args;
    static char prefix[] = "-artifact_prefix=" VT_FUZZ_ARTIFACT_PREFIX;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, prefix);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
    return 0;
}
