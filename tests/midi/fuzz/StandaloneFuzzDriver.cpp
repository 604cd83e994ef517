// A driver for LLVMFuzzerTestOneInput where libFuzzer is not available (g++): runs every seed
// once, then feeds mutated seeds for a bounded time. Coverage is not measured; the mutations
// splice the reader's own markers and separators (FuzzTokens) into the seeds, which reaches its
// branches.
//
//   fuzz_tone_csv [--seconds N] [--runs N] [--seed S] SEED_FILE_OR_DIR...
//   fuzz_midi_file ... (the same)
//
// A run that crashes (or that a sanitizer stops) leaves its input in ./fuzz-crash.bin; a run is
// also repeatable from the printed seed with --runs.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define KIV_HAVE_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define KIV_HAVE_SANITIZER 1
#endif
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// The markers and separators of the reader under test, which the mutations splice into the
// seeds; each fuzz target gives its own.
const std::vector<std::string>& FuzzTokens();

namespace {

using Input = std::vector<std::uint8_t>;

// The input being run, for the crash handlers; written with async-signal-safe calls only.
const Input* g_current = nullptr;
const char kCrashFile[] = "fuzz-crash.bin";

void SaveCurrent()
{
    if (!g_current)
        return;
    const int fd = open(kCrashFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    std::size_t done = 0;
    while (done < g_current->size()) {
        const ssize_t n = write(fd, g_current->data() + done, g_current->size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    close(fd);
    static const char note[] = "fuzz: input saved to fuzz-crash.bin\n";
    [[maybe_unused]] ssize_t n = write(2, note, sizeof note - 1);
}

void OnSignal(int sig)
{
    SaveCurrent();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}


void Mutate(Input& in, const std::vector<Input>& seeds, std::mt19937_64& rng)
{
    auto pick = [&](std::size_t n) { return n ? std::size_t(rng() % n) : 0; };
    const int steps = 1 + int(rng() % 8);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 8) {
        case 0:
            if (!in.empty())
                in[pick(in.size())] ^= std::uint8_t(1u << (rng() % 8));
            break;
        case 1:
            in.insert(in.begin() + std::ptrdiff_t(pick(in.size() + 1)), std::uint8_t(rng()));
            break;
        case 2:
        case 3: {
            const std::vector<std::string>& tokens = FuzzTokens();
            const std::string& t = tokens[pick(tokens.size())];
            in.insert(in.begin() + std::ptrdiff_t(pick(in.size() + 1)), t.begin(), t.end());
            break;
        }
        case 4:
            if (!in.empty()) {
                const std::size_t at = pick(in.size());
                const std::size_t n = std::min(in.size() - at, 1 + pick(64));
                in.erase(in.begin() + std::ptrdiff_t(at), in.begin() + std::ptrdiff_t(at + n));
            }
            break;
        case 5:
            if (!in.empty()) {
                const std::size_t at = pick(in.size());
                const std::size_t n = std::min(in.size() - at, 1 + pick(256));
                const Input copy(in.begin() + std::ptrdiff_t(at), in.begin() + std::ptrdiff_t(at + n));
                in.insert(in.begin() + std::ptrdiff_t(pick(in.size() + 1)), copy.begin(), copy.end());
            }
            break;
        case 6:
            in.resize(pick(in.size() + 1));
            break;
        case 7:
            if (!seeds.empty()) {
                const Input& other = seeds[pick(seeds.size())];
                const std::size_t from = pick(other.size());
                const std::size_t n = std::min(other.size() - from, pick(4096));
                in.insert(in.begin() + std::ptrdiff_t(pick(in.size() + 1)),
                          other.begin() + std::ptrdiff_t(from), other.begin() + std::ptrdiff_t(from + n));
            }
            break;
        }
    }
    // Inputs far larger than the files the readers meet only slow the run down.
    if (in.size() > (1u << 20))
        in.resize(1u << 20);
}

Input ReadFile(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return Input(std::istreambuf_iterator<char>(f), {});
}

void Run(const Input& in)
{
    g_current = &in;
    LLVMFuzzerTestOneInput(in.data(), in.size());
    g_current = nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    long long maxRuns = -1;
    std::uint64_t seed = std::random_device{}();
    std::vector<Input> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--runs" && i + 1 < argc) {
            maxRuns = std::atoll(argv[++i]);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    seeds.push_back(ReadFile(entry.path()));
        } else if (std::filesystem::is_regular_file(arg)) {
            seeds.push_back(ReadFile(arg));
        } else {
            std::fprintf(stderr, "fuzz: no such seed or option: %s\n", arg.c_str());
            return 2;
        }
    }
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
        std::signal(sig, OnSignal);
#ifdef KIV_HAVE_SANITIZER
    __sanitizer_set_death_callback(SaveCurrent);
#endif
    std::printf("fuzz: seed %llu, %zu seed inputs, %.0f s\n", static_cast<unsigned long long>(seed),
                seeds.size(), seconds);
    std::fflush(stdout);

    Run(Input());
    for (const Input& s : seeds)
        Run(s);

    std::mt19937_64 rng(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long long runs = 0;
    Input in;
    while (maxRuns < 0 ? std::chrono::steady_clock::now() < end : runs < maxRuns) {
        // Mostly a fresh seed; sometimes the last input again, so that mutations compound.
        const std::uint64_t choice = rng() % 16;
        if (seeds.empty() || choice == 0)
            in.clear();
        else if (choice > 4)
            in = seeds[rng() % seeds.size()];
        Mutate(in, seeds, rng);
        Run(in);
        ++runs;
    }
    std::printf("fuzz: %lld mutated inputs without a finding\n", runs);
    return 0;
}
