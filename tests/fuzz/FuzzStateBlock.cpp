// Any bytes handed to setStateInformation, as a host restoring a session or the A/B
// switch would, followed by one processed block. Whatever the bytes, the block's
// output and every parameter stay finite, and the state the processor then reports
// parses again (a session saved after a bad load can still be opened).

#include "FuzzSupport.h"

#include "core/Identifiers.h"

#include <cstdint>
#include <limits>

namespace
{
struct StateFixture : fuzz::Fixture
{
    StateFixture() : fuzz::Fixture (48000.0, blockSize)
    {
        harness->getStateInformation (freshState);
    }

    static constexpr int blockSize = 256;
    juce::MemoryBlock freshState;
    juce::AudioBuffer<double> buffer { harness.makeBuffer (blockSize) };
};

StateFixture& fixture()
{
    static StateFixture instance;
    return instance;
}

void checkMirrors (const PluginProcessor& processor)
{
    for (const auto& id : processor.getParameterIds())
        fuzz::check (std::isfinite (processor.getMirroredValue (id)), "parameter mirror finite");

    fuzz::check (std::isfinite (processor.getWetProportion()), "wet proportion finite");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& f = fixture();
    auto& processor = *f.harness;

    // Every input starts from a fresh instance's state and filters, so any input
    // that fails replays alone.
    processor.setStateInformation (f.freshState.getData(), (int) f.freshState.getSize());
    processor.reset();
    f.harness.phase = 0;

    processor.setStateInformation (data, (int) size);

    fuzz::checkParameters (processor);
    checkMirrors (processor);

    f.harness.fillMain (f.buffer, 997.0, 0.5);
    f.harness.process (f.buffer);
    fuzz::check (allFinite (f.buffer), "processed block finite");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    fuzz::check (xml != nullptr && xml->getTagName().equalsIgnoreCase (stateType), "reported state parses as a state tree");

    return 0;
}
