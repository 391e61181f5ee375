#include "FuzzSupport.h"
#include "sub/EnvelopeIo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto decoded = tavelorn::sub::envelopeIo::fromBase64(tavelorn::fuzz::asText(data, size));
    // Whatever decodes must encode again: the state saves what it loaded.
    if (decoded.valid)
        (void)tavelorn::sub::envelopeIo::toBase64(decoded);
    return 0;
}
