// Stands in for the companion simulator build: writes its working directory
// and its arguments, each followed by a NUL byte, to the file named by the
// environment variable KAV_STANDIN_OUT (written to a temporary name first,
// then renamed, so that a reader sees it whole), and ends.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    const char *out = std::getenv("KAV_STANDIN_OUT");
    if (!out || !*out)
        return 2;
    std::string data;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return 3;
    data.append(cwd);
    data.push_back('\0');
    for (int i = 1; i < argc; ++i) {
        data.append(argv[i]);
        data.push_back('\0');
    }
    const std::string partial = std::string(out) + ".partial";
    std::FILE *file = std::fopen(partial.c_str(), "wb");
    if (!file)
        return 4;
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    if (std::fclose(file) != 0 || !written)
        return 5;
    return std::rename(partial.c_str(), out) == 0 ? 0 : 6;
}
