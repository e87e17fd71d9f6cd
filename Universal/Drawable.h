#ifndef FOVIX_DRAWABLE_H
#define FOVIX_DRAWABLE_H

namespace Fovix {

// Common base of everything that can be drawn into: Canvas and Image.
class Drawable {
public:
    virtual ~Drawable() = 0;
};

inline Drawable::~Drawable() = default;

}  // namespace Fovix

#endif
