// The benchmark's peer on Tobelin's own libvips: what vipsthumbnail does,
// file after file, then the same save.
//   vips_peer WIDTH OUT_FOLDER SAVE_SUFFIX FILE...
// SAVE_SUFFIX as vipsthumbnail's -o takes it after the name: ".jpg[Q=90]".
// WIDTH 0 keeps each picture's own size: decoded and saved.
// A FILE may carry load options, as "pan.gif[n=-1]", or be @LIST
// (bench/listed_files.h).
#include <cstdio>
#include <string>
#include <vector>

#include <vips/vips8>

#include "bench/listed_files.h"

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: vips_peer WIDTH OUT_FOLDER SAVE_SUFFIX FILE...\n");
        return 2;
    }
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    const int width = std::stoi(argv[1]);
    const std::string folder = argv[2];
    const std::string suffix = argv[3];
    const std::vector<std::string> files = listed_files({argv + 4, argv + argc});
    int failed = 0;
    for (const std::string& file : files) {
        std::string name = file.substr(0, file.find('['));
        name = name.substr(name.rfind('/') + 1);
        name = name.substr(0, name.rfind('.'));
        try {
            (width > 0 ? vips::VImage::thumbnail(file.c_str(), width,
                                                 vips::VImage::option()->set("height", 100000)->set("no_rotate", true))
                       : vips::VImage::new_from_file(file.c_str()))
                .write_to_file((folder + "/" + name + suffix).c_str());
        } catch (const vips::VError& e) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), e.what());
            ++failed;
        }
    }
    vips_shutdown();
    return failed == 0 ? 0 : 1;
}
