Sprites/Default
