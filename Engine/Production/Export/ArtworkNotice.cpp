/*
 * Decides from text markers stored in a design whether it contains the bundled motifs, and if so
 * supplies the notice that must travel with them. MachineExport::prepare calls
 * bundledArtworkNotice and adds the returned text as a companion file. Nothing looks at the shapes
 * themselves, so a design without either marker gets no notice.
 */
#include <optional>
#include <string>

#include "Engine/Production/Export/MachineExport.h"

namespace qm {

namespace {

constexpr const char* kPreface =
    "Artwork adapted from Lucide. Retain this notice when redistributing design files containing these motifs.";

// The licence of the built-in motif artwork, kept in the program.
constexpr const char* kLucideLicense = R"(ISC License

Copyright (c) for portions of Lucide are held by Cole Bemis 2013-2022 as part of Feather (MIT). All other copyright (c) for Lucide are held by Lucide Contributors 2022.

Permission to use, copy, modify, and/or distribute this software for any
purpose with or without fee is hereby granted, provided that the above
copyright notice and this permission notice appear in all copies.

THE SOFTWARE IS PROVIDED "AS IS" AND THE AUTHOR DISCLAIMS ALL WARRANTIES
WITH REGARD TO THIS SOFTWARE INCLUDING ALL IMPLIED WARRANTIES OF
MERCHANTABILITY AND FITNESS. IN NO EVENT SHALL THE AUTHOR BE LIABLE FOR
ANY SPECIAL, DIRECT, INDIRECT, OR CONSEQUENTIAL DAMAGES OR ANY DAMAGES
WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS, WHETHER IN AN
ACTION OF CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, ARISING OUT OF
OR IN CONNECTION WITH THE USE OR PERFORMANCE OF THIS SOFTWARE.
)";

// Either marker is enough: a phrase in the design's notes or a decision recorded on an object.
// Both matches are case-sensitive, so rewording these strings would leave designs that already
// carry them unrecognised.
bool usesBundledArtwork(const Design& design)
{
    if (design.metadata.notes && design.metadata.notes->find("Motif artwork: Lucide") != std::string::npos)
        return true;
    for (const auto& object : design.objects) {
        const auto& trail = object.base().decisionTrail;
        if (!trail)
            continue;
        // The title must match exactly, while the detail need only contain the name.
        for (const auto& decision : *trail)
            if (decision.title == "Bundled artwork license" && decision.detail.find("Lucide") != std::string::npos)
                return true;
    }
    return false;
}

} // namespace

std::optional<std::string> bundledArtworkNotice(const Design& design)
{
    if (!usesBundledArtwork(design))
        return std::nullopt;
    return std::string(kPreface) + "\n\n" + kLucideLicense;
}

} // namespace qm
