// quillmarsh-sample-designs FOLDER [FONT-FOLDER]: writes the designs of SampleDesigns into
// FOLDER, lettering one of them in the asset collection's fonts when FONT-FOLDER is given. The
// build runs it so that `make run` and the tests have a library of the project's own designs.

#include <exception>
#include <iostream>
#include <optional>

#include "App/Library/SampleDesigns.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "Usage: quillmarsh-sample-designs FOLDER [FONT-FOLDER]\n";
        return 2;
    }
    std::optional<std::filesystem::path> fonts;
    if (argc == 3)
        fonts = argv[2];
    try {
        for (const auto& path : qm::SampleDesigns::write(argv[1], fonts))
            std::cout << path.string() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "The sample designs could not be written: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
