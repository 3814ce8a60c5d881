// Build helper: writes the shared-mime-info XML and the thumbnailer entry for the design types.
// quillmarsh-mime-files MIME.xml ENTRY.thumbnailer THUMBNAILER-PROGRAM [APPLICATION.desktop]

#include <fstream>
#include <iostream>

#include "Engine/Formats/CodecRegistry.h"
#include "Extensions/Common/DesignMimeTypes.h"

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: quillmarsh-mime-files MIME.xml ENTRY.thumbnailer PROGRAM [APPLICATION.desktop]\n";
        return 2;
    }
    const auto types = qm::DesignMimeTypes::all(qm::CodecRegistry::standard());
    std::ofstream xml(argv[1], std::ios::trunc);
    xml << qm::DesignMimeTypes::sharedMimeInfoXML(types);
    std::ofstream entry(argv[2], std::ios::trunc);
    entry << qm::DesignMimeTypes::thumbnailerEntry(types, argv[3]);
    if (argc == 5) {
        std::ofstream application(argv[4], std::ios::trunc);
        application << qm::DesignMimeTypes::applicationEntry(types);
        if (!application)
            return 1;
    }
    return xml && entry ? 0 : 1;
}
