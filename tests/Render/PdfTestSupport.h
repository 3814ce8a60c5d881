/*
 * Assembles a small PDF in memory, so that a test can state page contents, resources and extra
 * objects as plain text. build() collects the object bodies in number order, writes them out while
 * noting the byte offset of each, and derives the cross-reference table and the trailer from those
 * offsets. An object's number is its position in the list, so the references written as text and
 * extraNumber() both rely on two objects per page.
 */
#pragma once

#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"

namespace qm::test {

// A small uncompressed PDF: object 1 catalog, 2 pages, 3.. the pages, each with its content
// and the given resources text, then any extra objects numbered from `extraStart`.
struct PdfBuilder {
    std::vector<std::string> pageContents;
    std::string resources = "<< >>";
    std::string cropBox = "[0 0 612 792]";
    // Extra objects: their full "<< ... >>" or "<< ... >>\nstream\n...\nendstream" text.
    std::vector<std::string> extra;

    // Object number of extra object i.
    int extraNumber(std::size_t i) const { return static_cast<int>(3 + 2 * pageContents.size() + i); }

    Bytes build() const
    {
        std::vector<std::string> objects;
        objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
        std::string kids;
        for (std::size_t i = 0; i < pageContents.size(); ++i)
            kids += std::to_string(3 + 2 * i) + " 0 R ";
        objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageContents.size()) + " >>");
        // Page i is object 3 + 2i and its content 4 + 2i: two pages take 3, 4 and 5, 6, and the
        // extras start at 7.
        for (std::size_t i = 0; i < pageContents.size(); ++i) {
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox " + cropBox
                              + " /Resources " + resources + " /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
            objects.push_back(stream("<< >>", pageContents[i]));
        }
        for (const auto& e : extra)
            objects.push_back(e);
        std::string out = "%PDF-1.5\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // Taken before the object is appended, so the offset points at the first digit of its
            // number.
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (auto o : offsets) {
            std::string n = std::to_string(o);
            // A table entry has a fixed width of 20 bytes, hence the zero padding and the space
            // before the newline.
            out += std::string(10 - n.size(), '0') + n + " 00000 n \n";
        }
        out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
               + std::to_string(xref) + "\n%%EOF\n";
        return Bytes(out.begin(), out.end());
    }

    // `dict` must end in its two closing brackets: they are cut off to make room for /Length, then
    // put back.
    static std::string stream(const std::string& dict, const std::string& data)
    {
        std::string d = dict.substr(0, dict.size() - 2) + " /Length " + std::to_string(data.size()) + " >>";
        return d + "\nstream\n" + data + "\nendstream";
    }
};

} // namespace qm::test
