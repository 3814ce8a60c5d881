// quillmarsh-thumbnailer [-s SIZE] INPUT OUTPUT.png: the thumbnail of a design file, as a
// freedesktop thumbnailer entry runs it.

#include <charconv>
#include <iostream>

#include "Extensions/Common/ProgramSupport.h"
#include "Extensions/Thumbnails/Thumbnail.h"

// Parses the size and two paths, makes the thumbnail and writes it as PNG. Usage errors return 2
// before the application starts; exceptions while making or writing the image go through
// ProgramSupport::fail. Without -s the side is 256 pixels.
int main(int argc, char** argv)
{
    const std::string program = "quillmarsh-thumbnailer";
    int size = 256;
    std::vector<std::string> positional;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options && argument == "--") {
            // After "--" a file may itself be called "-s".
            options = false;
        } else if (options && argument == "-s" && i + 1 < argc) {
            const std::string value = argv[++i];
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
            // The whole text must be a number: "128" passes, while "128px" stops at the "p" and is
            // refused, as are "0" and "-5". The upper bound is left to Thumbnail::make.
            if (error != std::errc() || end != value.data() + value.size() || size < 1) {
                std::cerr << program << ": the size must be a positive whole number of pixels\n";
                return 2;
            }
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) {
        std::cerr << "usage: " << program << " [-s SIZE] INPUT OUTPUT.png\n";
        return 2;
    }
    auto session = qm::ProgramSupport::startApplication(argc, argv, false);
    try {
        const QImage image = qm::Thumbnail::make(positional[0], size);
        if (const int status = qm::ProgramSupport::writePNG(program, positional[1], image))
            return status;
    } catch (const std::exception& error) {
        return qm::ProgramSupport::fail(program, positional[0], error);
    }
    return 0;
}
