#pragma once
// The music and sound switches of the menu and the pause panel. The music is the sound source on
// the scene's object tagged "music"; "all sound" is the global listener volume. Neither is saved:
// every scene starts with them as the scene sets them. The optional labels show the state as it
// is (read every frame), whoever switched it.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace tg {

class AudioSource;
class Text;

class Sound_Halndler : public Behaviour {
    TG_COMPONENT(Sound_Halndler)
public:
    Ref<Text> MusicText;   // "MUSIC: ON" / "MUSIC: OFF"
    Ref<Text> SoundText;   // "SOUND: ON" / "SOUND: OFF"

    void Music_enable();
    void Music_Disable();
    void Mute_sound();
    void Un_Mute_sound();
    // One button per switch: each turns its switch the other way.
    void Toggle_Music();
    void Toggle_Sound();

    // The source of the object tagged "music", or null.
    static AudioSource* Music();
    static bool MusicOn();
    static bool SoundOn();

    void Update() override;
    void Reflect(Reflector& r) override;
};

} // namespace tg
