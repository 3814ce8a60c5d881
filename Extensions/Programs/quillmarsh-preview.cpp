// quillmarsh-preview FILE OUT.png: draws the preview card of a design file.

#include <iostream>

#include "Extensions/Common/ProgramSupport.h"
#include "Extensions/Preview/PreviewCard.h"

// Draws one design file's card into a PNG and prints its title. It needs exactly two positional
// arguments, else it returns 2 before the application starts. Warnings and title come only after
// the PNG is written, so a failed write prints neither.
int main(int argc, char** argv)
{
    const std::string program = "quillmarsh-preview";
    std::vector<std::string> positional;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Only the first "--" is dropped; other arguments starting with a dash count as
        // positional.
        if (options && argument == "--")
            options = false;
        else
            positional.push_back(argument);
    }
    if (positional.size() != 2) {
        std::cerr << "usage: " << program << " FILE OUT.png\n";
        return 2;
    }
    auto session = qm::ProgramSupport::startApplication(argc, argv, true);
    try {
        const auto reply = qm::PreviewCard::make(positional[0]);
        // A non-zero status from writePNG becomes the program's own.
        if (const int status = qm::ProgramSupport::writePNG(program, positional[1], reply.image))
            return status;
        qm::ProgramSupport::warn(program, positional[0], reply.warnings);
        std::cout << reply.title << '\n';
    } catch (const std::exception& error) {
        return qm::ProgramSupport::fail(program, positional[0], error);
    }
    return 0;
}
