/*
 * Decodes any bytes as stored harmonics-correction text, then re-encodes every result marked
 * valid.
 */
#include "FuzzSupport.h"
#include "sub/HarmCorrectionIo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto decoded =
        tavelorn::sub::harmCorrectionIo::fromBase64(tavelorn::fuzz::asText(data, size));
    if (decoded.valid)
        (void)tavelorn::sub::harmCorrectionIo::toBase64(decoded);
    return 0;
}
