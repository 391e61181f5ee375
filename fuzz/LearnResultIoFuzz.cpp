/*
 * Decodes any bytes as stored learn-result text and re-encodes each result that reports data.
 */
#include "FuzzSupport.h"
#include "learn/LearnResultIo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto decoded =
        tavelorn::learn::learnResultIo::fromBase64(tavelorn::fuzz::asText(data, size));
    if (decoded.hasData())
        (void)tavelorn::learn::learnResultIo::toBase64(decoded);
    return 0;
}
