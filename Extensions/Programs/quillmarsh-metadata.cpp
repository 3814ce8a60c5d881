// quillmarsh-metadata FILE...: prints the search attributes of each design file as JSON.

#include <cstdio>
#include <iostream>

#include "Extensions/Common/ProgramSupport.h"
#include "Extensions/Metadata/SearchAttributes.h"

// Prints the attributes of each named file to standard output, independently of the others.
// Arguments are sorted out first, so a help option anywhere before "--" ends the run before any
// file is read. An exception from one file is reported and the loop goes on.
int main(int argc, char** argv)
{
    const std::string program = "quillmarsh-metadata";
    std::vector<std::string> files;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options && argument == "--") {
            // From here on even "-h" or another "--" counts as a file name.
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            std::cout << "usage: " << program << " FILE...\nPrints the search attributes of each design file as one "
                                                 "JSON object per line.\n";
            return 0;
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty()) {
        std::cerr << "usage: " << program << " FILE...\n";
        return 2;
    }
    auto session = qm::ProgramSupport::startApplication(argc, argv, false);
    int status = 0;
    for (const auto& file : files) {
        try {
            // A fresh object per file keeps one file's attributes out of the next one's line.
            qm::SearchAttributes attributes;
            qm::SearchAttributes::fill(attributes, file);
            std::cout << attributes.toJson().dump() << '\n';
        } catch (const std::exception& error) {
            // A later success does not clear the status; with several failures the last one's code
            // is returned.
            status = qm::ProgramSupport::fail(program, file, error);
        }
    }
    return status;
}
