// Prints whether libvips's vector code is on, and each vector target that
// this libvips was built with and this CPU runs, as libvips names them: the
// arm64 check runs it under qemu-user, where libvips picks its code by the
// emulated CPU's features.
#include <cstdio>

#include <vips/vips.h>
#include <vips/vector.h>

int main(int, char** argv)
{
    if (VIPS_INIT(argv[0]))
        vips_error_exit(nullptr);
    std::printf("vector code: %s\n", vips_vector_isenabled() ? "on" : "off");
    const gint64 usable = vips_vector_get_builtin_targets() & vips_vector_get_supported_targets();
    for (int bit = 0; bit < 63; ++bit)
        if (usable & (gint64{1} << bit))
            std::printf("target: %s\n", vips_vector_target_name(gint64{1} << bit));
    vips_shutdown();
    return 0;
}
