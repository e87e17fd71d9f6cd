// The LCD font's segments and the segments each character lights.
#include "Internal/Fonts.h"

namespace Fovix {

const LCDSegment lcdSegments[7] = {
    {0, 0, 1, 0},  // 0 top
    {0, 0, 0, 1},  // 1 upper left
    {1, 0, 1, 1},  // 2 upper right
    {0, 1, 1, 1},  // 3 middle
    {0, 1, 0, 2},  // 4 lower left
    {1, 1, 1, 2},  // 5 lower right
    {0, 2, 1, 2},  // 6 bottom
};

// Segment bit sets by character code; every code not named lights nothing.
const int lcdCodes[128] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,   0, 0, 0, 0, 0,    // control 0x00-0x0f
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,   0, 0, 0, 0, 0,    // control 0x10-0x1f
    0,   119, 0,   0,   0,   0,   0,   0,   0,   0,  0,   0, 0, 8, 0, 0,    // space ! " # $ % & ' ( ) * + , - . /
    119, 36,  93,  109, 46,  107, 123, 39,  127, 47, 0,   0, 0, 0, 0, 0,    // 0 1 2 3 4 5 6 7 8 9 : ; < = > ?
    0,   63,  122, 83,  124, 91,  27,  115, 62,  32, 100, 0, 0, 0, 0, 119,  // @ A B C D E F G H I J K L M N O
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,   0, 0, 0, 0, 0,    // P Q R S T U V W X Y Z [ \ ] ^ _
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,   0, 0, 0, 0, 0,    // ` a b c d e f g h i j k l m n o
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  0,   0, 0, 0, 0, 0,    // p q r s t u v w x y z { | } ~ DEL
};

}  // namespace Fovix
