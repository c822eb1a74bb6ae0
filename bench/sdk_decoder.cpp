// The LZMA SDK's decoder behind our decoder's interface, to be linked into the loader in its place.

#include <LzmaDec.h>

#include "unpack/decoder.h"

decode_result decode_stream(const decoder_state& state, const uint8_t* input, uint32_t input_size,
                            uint8_t* output, uint32_t output_size) {
    CLzmaDec decoder;
    decoder.prop = {state.lc, state.lp, state.pb, output_size};
    decoder.probs = state.prob_table;
    decoder.dic = output;
    decoder.dicBufSize = output_size;
    LzmaDec_Init(&decoder);

    SizeT consumed = input_size;
    ELzmaStatus status;
    const SRes result =
        LzmaDec_DecodeToDic(&decoder, output_size, input, &consumed, LZMA_FINISH_ANY, &status);
    return result == SZ_OK && status != LZMA_STATUS_NEEDS_MORE_INPUT ? decode_result::success
                                                                     : decode_result::data_error;
}
