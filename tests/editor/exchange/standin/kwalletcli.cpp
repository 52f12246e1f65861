// Stand-in of the desktop wallet's command-line tool for the tests. Without
// arguments it ends at once (the probe). "-f FOLDER -e ENTRY" prints the
// password stored for the entry; with "-P" it stores the password read from
// standard input instead. Passwords live in files below the directory named
// by KAV_WALLET_STORE; every call's arguments are appended to calls.log
// there, one argument a line, each call ended by an empty line. Built with
// KAV_WALLET_SLOW it sleeps five seconds before anything else.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

static std::string hex(const std::string &text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

int main(int argc, char **argv)
{
#ifdef KAV_WALLET_SLOW
    std::this_thread::sleep_for(std::chrono::seconds(5));
#endif
    const char *store = std::getenv("KAV_WALLET_STORE");
    if (!store)
        return 2;
    std::vector<std::string> args(argv + 1, argv + argc);
    {
        std::ofstream log(std::string(store) + "/calls.log", std::ios::app);
        for (const auto &a : args)
            log << a << '\n';
        log << '\n';
    }
    if (args.empty())
        return 0;
    std::string folder, entry;
    bool write = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-f" && i + 1 < args.size())
            folder = args[++i];
        else if (args[i] == "-e" && i + 1 < args.size())
            entry = args[++i];
        else if (args[i] == "-P")
            write = true;
        else
            return 3;
    }
    const std::string file = std::string(store) + "/" + hex(folder) + "-" + hex(entry);
    if (write) {
        std::string password((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << password;
        return out ? 0 : 4;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return 1;
    std::string password((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fwrite(password.data(), 1, password.size(), stdout);
    return 0;
}
