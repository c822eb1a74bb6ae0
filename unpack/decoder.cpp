// The grammar of LZMA. A stream is a run of symbols, and a symbol is one of these:
//
//     0              byte               literal
//     1 0            length distance    match, or with a distance of all ones the end marker
//     1 1 0 0                           short repeat: one byte from the latest distance
//     1 1 0 1        length             repeat of the latest distance
//     1 1 1 0        length             repeat of the second latest
//     1 1 1 1 0      length             repeat of the third latest
//     1 1 1 1 1      length             repeat of the fourth latest

#include "unpack/decoder.h"

#include "unpack/output_window.h"
#include "unpack/range_decoder.h"

namespace {

// The state sums up the kinds of the last few symbols. In the first seven, the last was a literal.
constexpr uint32_t states = 12;
constexpr uint32_t literal_states = 7;

constexpr uint32_t position_states = 1 << max_pb;
constexpr uint32_t shortest_match = 2;

// A distance begins with its slot, which holds its two highest bits and the count of the others.
constexpr uint32_t first_near_slot = 4;  // below this, the slot is the distance
constexpr uint32_t first_far_slot = 14;  // below this, all the other bits are modelled;
constexpr uint32_t align_bits = 4;       // from there on, only the lowest four
constexpr uint32_t end_marker = 0xffffffff;

// The bits that tell the kind of a symbol.
struct state_model {
    cell is_not_literal[position_states];
    cell is_not_short[position_states];
    cell is_repeat;
    cell is_not_latest;
    cell is_not_second;
    cell is_not_third;
};

struct length_model {
    cell is_not_low;
    cell is_high;
    struct {
        cell low[8];
        cell middle[8];
    } trees[position_states];
    cell high_tree[256];
};

struct match_model {
    state_model by_state[states];
    length_model match_lengths;
    length_model repeat_lengths;
    cell slot_trees[4][64];  // by length
    cell near_trees[114];    // one for each near slot, end to end
    cell align_tree[1 << align_bits];
};
static_assert(sizeof(match_model) == match_model_cells * sizeof(cell));

// Three trees of 256 cells: the plain one, one for an expected 0 and one for an expected 1.
using literal_coder = cell[literal_coder_cells];

class decoder {
public:
    [[gnu::always_inline]] decoder(const decoder_state& setup, range_decoder in, output_window out)
        : in_(in),
          out_(out),
          model_(*reinterpret_cast<match_model*>(setup.prob_table)),
          literal_coders_(reinterpret_cast<literal_coder*>(setup.prob_table + match_model_cells)),
          lc_shift_(8 - setup.lc),
          lp_mask_((1 << setup.lp) - 1),
          pb_mask_((1 << setup.pb) - 1) {}

    [[gnu::always_inline]] decode_result run() {
        while (!out_.full()) {
            const uint32_t position_state = out_.position() & pb_mask_;

            if (!in_.bit(state_->is_not_literal[position_state])) {
                const uint32_t byte = literal();
                if (in_.starved())
                    return decode_result::data_error;
                out_.put(byte);
                continue;
            }

            // Matches and repeats meet at their length, whose code there is room for only once.
            length_model* const lengths =
                in_.bit(state_->is_repeat) ? begin_repeat(position_state) : begin_match();
            const uint32_t count = lengths ? length(*lengths, position_state) : 1;
            if (lengths == &model_.match_lengths) {
                latest_ = distance(count);
                if (latest_ == end_marker)
                    break;
            }
            if (in_.starved() || !out_.reaches(latest_))
                return decode_result::data_error;
            out_.copy(latest_, count);
        }
        return in_.may_stop() ? decode_result::success : decode_result::data_error;
    }

private:
    [[gnu::always_inline]] state_model* state(uint32_t number) const {
        return &model_.by_state[number];
    }

    [[gnu::always_inline]] bool after_literal() const { return state_ < state(literal_states); }

    // Right after a match, the byte that would have continued it is a good hint. Its bits choose
    // the tree for as long as they come true.
    [[gnu::always_inline]] uint32_t literal() {
        const uint32_t context = (out_.position() & lp_mask_) << 8 | out_.last_byte();
        cell* const coder = literal_coders_[context >> lc_shift_];

        bool hint_holds = !after_literal();
        uint32_t hint = 0;
        if (hint_holds) {
            hint = out_.byte_at(latest_);
            state_ = state_ < state(10) ? state_ - 3 : state_ - 6;
        } else {
            state_ = state_ < state(4) ? state(0) : state_ - 3;
        }

        cell* at = coder;
#pragma GCC unroll 8
        for (uint32_t weight = 128; weight != 0; weight /= 2) {
            if (!hint_holds) {
                in_.descend(at, weight);
                continue;
            }
            const uint32_t expected = hint & weight;
            cell* const in_hinted_tree = at + 256 + expected * (256 / weight);
            if (in_.bit(in_hinted_tree[weight])) {
                at += weight;
                hint_holds = expected != 0;
            } else {
                hint_holds = expected == 0;
            }
        }
        return at - coder;
    }

    // Makes room for a new distance, and returns the model of the match's length.
    [[gnu::always_inline]] length_model* begin_match() {
        fourth_ = third_;
        third_ = second_;
        second_ = latest_;
        state_ = after_literal() ? state(7) : state(10);
        return &model_.match_lengths;
    }

    // Makes the chosen distance the latest, and returns the model of the repeat's length. A short
    // repeat has none.
    [[gnu::always_inline]] length_model* begin_repeat(uint32_t position_state) {
        if (in_.bit(state_->is_not_latest)) {
            uint32_t chosen = second_;
            if (in_.bit(state_->is_not_second)) {
                chosen = third_;
                if (in_.bit(state_->is_not_third)) {
                    chosen = fourth_;
                    fourth_ = third_;
                }
                third_ = second_;
            }
            second_ = latest_;
            latest_ = chosen;
        } else if (!in_.bit(state_->is_not_short[position_state])) {
            state_ = after_literal() ? state(9) : state(11);
            return nullptr;
        }
        state_ = after_literal() ? state(8) : state(11);
        return &model_.repeat_lengths;
    }

    [[gnu::always_inline]] uint32_t length(length_model& model, uint32_t position_state) {
        auto* tree = &model.trees[position_state].low;
        uint32_t least = shortest_match;
        if (in_.bit(model.is_not_low)) {
            if (in_.bit(model.is_high))
                return shortest_match + 16 + in_.rare_tree(model.high_tree, 256);
            tree = &model.trees[position_state].middle;
            least = shortest_match + 8;
        }
        return least + in_.tree(*tree);
    }

    [[gnu::always_inline]] uint32_t distance(uint32_t length) {
        const uint32_t beyond_shortest = length - shortest_match;
        const uint32_t slot =
            in_.tree(model_.slot_trees[beyond_shortest < 3 ? beyond_shortest : 3]);
        if (slot < first_near_slot)
            return slot;

        const uint32_t top = 2 | (slot & 1);
        const uint32_t other_bits = slot / 2 - 1;
        if (slot < first_far_slot) {
            const uint32_t least = top << other_bits;
            return least + in_.rare_reverse_tree(&model_.near_trees[least - slot], 1 << other_bits);
        }
        const uint32_t high = in_.append_direct_bits(top, other_bits - align_bits);
        return high << align_bits | in_.reverse_tree(model_.align_tree);
    }

    range_decoder in_;
    output_window out_;
    match_model& model_;
    literal_coder* const literal_coders_;
    const uint32_t lc_shift_;
    const uint32_t lp_mask_;
    const uint32_t pb_mask_;

    state_model* state_ = state(0);  // a pointer, to spare each symbol a multiplication
    uint32_t latest_ = 0, second_ = 0, third_ = 0, fourth_ = 0;  // the recent distances
};

}  // namespace

decode_result decode_stream(const decoder_state& state, const uint8_t* input, uint32_t input_size,
                            uint8_t* output, uint32_t output_size) {
    cell* const cells_end = state.prob_table + work_area_cells(state);
    for (cell* at = state.prob_table; at != cells_end; ++at)
        *at = certainty / 2;

    if (input_size < range_decoder::start_bytes)
        return decode_result::data_error;
    return decoder(state, {input, input_size}, {output, output_size}).run();
}
