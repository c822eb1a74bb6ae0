// A one-call LZMA decoder. It touches no hardware, and compiles for the board and the host alike.
#pragma once

#include <stdint.h>

// A stream begins with its properties byte, a dictionary size (4 bytes) and its unpacked size
// (8 bytes), both little-endian. The range-coded data follows.
constexpr uint32_t stream_header_size = 13;

constexpr uint32_t max_lc = 8;
constexpr uint32_t max_lp = 4;
constexpr uint32_t max_pb = 4;

struct decoder_state {
    uint32_t lc;           // bits of the previous byte that choose a literal's coder
    uint32_t lp;           // bits of the position that choose a literal's coder
    uint32_t pb;           // bits of the position that take part in predicting a match
    uint32_t* prob_table;  // the work area
};

// Splits a properties byte into lc, lp and pb. Refuses one of 225 or more, and then writes nothing.
[[nodiscard]] constexpr bool decode_properties(uint32_t byte, decoder_state& state) {
    constexpr uint32_t lc_values = max_lc + 1;
    constexpr uint32_t lp_values = max_lp + 1;
    if (byte >= lc_values * lp_values * (max_pb + 1))
        return false;
    state.lc = byte % lc_values;
    state.lp = byte / lc_values % lp_values;
    state.pb = byte / (lc_values * lp_values);
    return true;
}

constexpr uint32_t match_model_cells = 1846;
constexpr uint32_t literal_coder_cells = 768;

constexpr uint32_t work_area_cells(const decoder_state& state) {
    return match_model_cells + (literal_coder_cells << (state.lc + state.lp));
}

constexpr uint32_t work_area_size(const decoder_state& state) {
    return work_area_cells(state) * sizeof *state.prob_table;
}

enum class decode_result { success, data_error };

// Decodes range-coded data until `output_size` bytes are written or an end marker comes, however
// early. The output is the only history. Output that was not decoded keeps what it held.
//
// There are two kinds of data error: a match or repeat that reaches back before the output's first
// byte, and input that runs out. It has run out, too, if after the last symbol the range decoder
// is owed a byte that is not there.
[[nodiscard]] decode_result decode_stream(const decoder_state& state, const uint8_t* input,
                                          uint32_t input_size, uint8_t* output,
                                          uint32_t output_size);
