#include "FuzzSupport.h"
#include "learn/MeasurementFile.h"

// The loader reads files, so each input goes through a real temporary file, as an import
// of a damaged ".tlmeas" would.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const juce::TemporaryFile file(".tlmeas");
    if (!file.getFile().replaceWithData(data, size))
        return 0;
    (void)tavelorn::learn::measurementFile::load(file.getFile());
    return 0;
}
