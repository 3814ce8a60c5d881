// A drawing of 500 shapes imported as the review sheet's defaults do: the SVG read, every
// shape's objects, the trims between shapes marked and the whole design generated with its
// ties. Filled petals and stroked outlines alternate colours on two layers.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Engine/Artwork/VectorShapeObjects.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Model/Design.h"

using namespace qm;

namespace {

// Writes the drawing as SVG text with the same content on every call. The viewBox of 300 units
// over 300 mm makes one unit one millimetre, so the numbers below can be read as millimetres.
std::vector<std::uint8_t> drawingOf500Shapes()
{
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
                       "width='300mm' height='300mm' viewBox='0 0 300 300'>";
    for (int layer = 0; layer < 2; ++layer) {
        text += "<g inkscape:groupmode='layer' inkscape:label='Layer " + std::to_string(layer + 1) + "'>";
        for (int k = 0; k < 250; ++k) {
            // Shape 26 of the second layer starts at (17.5, 167.5). A layer's ten rows start
            // between y = 6 and 109.5, so the shift of 150 keeps the two layers apart.
            const double x = 6 + (k % 25) * 11.5, y = 6 + (k / 25) * 11.5 + layer * 150;
            const std::string at = std::to_string(x) + " " + std::to_string(y);
            // Four shapes make a cycle: red petal, outline, blue petal, outline. The petals are
            // closed by z, the outlines stay open.
            if (k % 2 == 0)
                text += "<path fill='" + std::string(k % 4 == 0 ? "#c03030" : "#3050c0") + "' d='M" + at +
                        " c 3 -4 6 -4 8 0 c -2 4 -5 4 -8 0 z'/>";
            else
                text += "<path fill='none' stroke='#202020' stroke-width='0.3' d='M" + at +
                        " q 4 -5 8 0 t 0 6'/>";
        }
        text += "</g>";
    }
    text += "</svg>";
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

void VectorDrawingOf500ShapesImported(benchmark::State& state)
{
    const auto bytes = drawingOf500Shapes();
    for (auto _ : state) {
        const auto document = VectorDocument::read(bytes);
        // Both lists are created on each pass because they are moved into the design at its end.
        std::vector<ColorStop> colors;
        std::vector<DesignObject> objects;
        for (const auto& shape : document.shapes) {
            // Looks for a stop of the same colour, so shapes of one colour share it. With none
            // found, the index is the list's size before the push, which is the new stop's
            // position: 0 for the first shape.
            std::int64_t index = -1;
            for (std::size_t i = 0; i < colors.size(); ++i)
                if (colors[i].rgb == shape.color)
                    index = static_cast<std::int64_t>(i);
            if (index < 0) {
                index = static_cast<std::int64_t>(colors.size());
                colors.push_back(ColorStop{shape.color});
            }
            // The 2.0 stands in where a shape carries no stroke width.
            for (auto& object : shape.objects(shape.defaultMapping(), shape.strokeWidthMM.value_or(2.0), index))
                objects.push_back(std::move(object));
        }
        // Needs the finished list in its final order, since it concerns the travel from one object
        // to the next, and must come before the list is moved away.
        markTrimsBeforeVisibleTravel(objects);
        const Design design(Uuid::random(), "Drawing", std::move(colors), std::move(objects), std::nullopt,
                            DesignMetadata());
        benchmark::DoNotOptimize(generateDetailedSequence(design, GenerationContext::defaultContext()));
    }
}
BENCHMARK(VectorDrawingOf500ShapesImported)->Unit(benchmark::kMillisecond);

} // namespace
