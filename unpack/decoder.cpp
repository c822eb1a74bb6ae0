#include "unpack/decoder.h"

#include "unpack/range_decoder.h"

namespace {
constexpr uint32_t states = 12;
constexpr uint32_t position_states = 1 << max_pb;
constexpr uint32_t end_marker = 0xffffffff;

struct length_model {
    cell is_not_short;
    cell is_long;
    cell short_trees[position_states][8];
    cell medium_trees[position_states][8];
    cell long_tree[256];
};
struct state_model {
    cell is_match[position_states];
    cell is_long_repeat[position_states];
    cell is_repeat, not0, not1, not2;
};
struct match_model {
    state_model by_state[states];
    cell slot_trees[4][64];
    cell near_trees[114];
    cell align_tree[16];
    length_model match_length, repeat_length;
};
struct literal_coder {
    cell plain[256];
    cell matched[2][256];
};
static_assert(sizeof(match_model) == match_model_cells * sizeof(cell));

struct decoder {
    range_decoder in;
    match_model& model;
    literal_coder* coders;
    uint32_t lc, lp_mask, pb_mask;
    uint8_t* out;
    uint32_t size;
    uint32_t position = 0;
    uint32_t previous = 0;
    uint32_t state = 0;
    uint32_t d0 = 0, d1 = 0, d2 = 0, d3 = 0;

    [[gnu::always_inline]] uint32_t matched_literal(literal_coder& coder, uint32_t guess) {
        cell* at = coder.plain;
        uint32_t half = 128;
        do {
            if (guess & half) {
                if (!in.bit(at[512 + half]))
                    break;
                at += half;
            } else if (in.bit(at[256 + half])) {
                at += half;
                break;
            }
        } while (half /= 2);
        return in.walk(at, half / 2) - coder.plain;
    }
    [[gnu::always_inline]] bool literal() {
        literal_coder& coder = coders[((position & lp_mask) << 8 | previous) >> (8 - lc)];
        if (state < 7) {
            previous = in.tree(coder.plain);
            state = state < 4 ? 0 : state - 3;
        } else {
            previous = matched_literal(coder, out[position - d0 - 1]);
            state -= state < 10 ? 3 : 6;
        }
        if (in.starved())
            return false;
        out[position++] = previous;
        return true;
    }
    [[gnu::always_inline]] uint32_t length(length_model& m, uint32_t ps) {
        if (!in.bit(m.is_not_short))
            return 2 + in.tree(m.short_trees[ps]);
        if (!in.bit(m.is_long))
            return 10 + in.tree(m.medium_trees[ps]);
        return 18 + (in.walk(m.long_tree, 128) - m.long_tree);
    }
    [[gnu::always_inline]] uint32_t distance(uint32_t length) {
        const uint32_t slot = in.tree(model.slot_trees[length < 5 ? length - 2 : 3]);
        if (slot < 4)
            return slot;
        const uint32_t bits = slot / 2 - 1;
        const uint32_t top = 2 | (slot & 1);
        if (slot < 14)
            return (top << bits) +
                   in.reverse_tree(model.near_trees + (top << bits) - slot, 1 << bits);
        const uint32_t high = in.direct_bits(top, bits - 4);
        return high << 4 | in.reverse_tree(model.align_tree);
    }
    [[gnu::always_inline]] bool copy(uint32_t length) {
        if (in.starved() || d0 >= position)
            return false;
        if (length > size - position)
            length = size - position;
        uint8_t* to = out + position;
        const uint8_t* from = to - d0 - 1;
        uint8_t* const end = to + length;
        position += length;
        if (length > 8 && d0 >= 3) {
            do {
                __builtin_memcpy(to, from, 4);
                to += 4;
                from += 4;
            } while (to < end - 4);
        }
        do
            *to++ = previous = *from++;
        while (to != end);
        return true;
    }
    [[gnu::always_inline]] bool run() {
        while (position != size) {
            const uint32_t ps = position & pb_mask;
            state_model& s = model.by_state[state];
            if (!in.bit(s.is_match[ps])) {
                if (!literal())
                    return false;
                continue;
            }
            uint32_t len;
            if (!in.bit(s.is_repeat)) {
                d3 = d2;
                d2 = d1;
                d1 = d0;
                state = state < 7 ? 7 : 10;
                len = length(model.match_length, ps);
                d0 = distance(len);
                if (d0 == end_marker)
                    break;
            } else {
                if (in.bit(s.not0)) {
                    uint32_t d;
                    if (!in.bit(s.not1))
                        d = d1;
                    else {
                        if (!in.bit(s.not2))
                            d = d2;
                        else {
                            d = d3;
                            d3 = d2;
                        }
                        d2 = d1;
                    }
                    d1 = d0;
                    d0 = d;
                } else if (!in.bit(s.is_long_repeat[ps])) {
                    state = state < 7 ? 9 : 11;
                    if (!copy(1))
                        return false;
                    continue;
                }
                state = state < 7 ? 8 : 11;
                len = length(model.repeat_length, ps);
            }
            if (!copy(len))
                return false;
        }
        return in.may_stop();
    }
};
}  // namespace

decode_result decode_stream(const decoder_state& state, const uint8_t* input, uint32_t input_size,
                            uint8_t* output, uint32_t output_size) {
    cell* const cells = state.prob_table;
    for (cell *at = cells, *end = cells + work_area_cells(state); at != end; ++at)
        *at = certainty / 2;
    if (input_size < range_decoder::start_bytes)
        return decode_result::data_error;
    decoder d{range_decoder::start(input, input_size),
              *reinterpret_cast<match_model*>(cells),
              reinterpret_cast<literal_coder*>(cells + match_model_cells),
              state.lc,
              (1u << state.lp) - 1,
              (1u << state.pb) - 1,
              output,
              output_size};
    return d.run() ? decode_result::success : decode_result::data_error;
}
