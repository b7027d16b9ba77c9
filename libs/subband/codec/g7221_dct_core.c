#include "g7221_dct_core.h"

#include "g7221_basic_op.h"
#include "g7221_state.h"

void g7221_dct_core(const int16_t *in, int16_t *out, const int16_t (*core)[10])
{
    for (int block = 0; block < G7221_FRAME; block += 10) {
        const int16_t *u = in + block;
        for (int k = 0; k < 10; ++k) {
            int32_t acc = 0;
            for (int i = 0; i < 10; ++i)
                acc = L_mac(acc, u[i], core[i][k]);
            out[block + k] = round16(acc);
        }
    }
}
