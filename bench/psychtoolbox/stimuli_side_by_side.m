% The stimulus benchmark's work done by Psychtoolbox-3 on the same X server,
% for side-by-side figures (not part of bench/run or CI; needs Debian's
% octave-psychtoolbox-3):
%
%   tests/support/xserver-run xvfb -- octave --no-gui bench/psychtoolbox/stimuli_side_by_side.m
%
% Per frame, timed from just before the drawing to the end of glFinish (the
% frame's clear finished before): 100 and 1,000 procedural Gabors of 64 x 64
% pixels with new orientation, phase and sub-pixel position each, added
% (GL_ONE, GL_ONE); and one full-screen procedural sine grating with a new
% phase. Five interleaved rounds of 100 frames each; medians per frame, in ms,
% of wall time and of the process's processor time.
Screen('Preference', 'SkipSyncTests', 2);
Screen('Preference', 'Verbosity', 1);
Screen('Preference', 'VisualDebugLevel', 0);
InitializeMatlabOpenGL(0, 0);
win = Screen('OpenWindow', 0, 128);
[w, h] = Screen('WindowSize', win);
gabor = CreateProceduralGabor(win, 64, 64, 0, [0.5 0.5 0.5 0.0]);
grating = CreateProceduralSineGrating(win, w, h, [0.5 0.5 0.5 0.0]);
rounds = 5; frames = 100;
times = struct('g100', zeros(0, 2), 'g1000', zeros(0, 2), 'grating', zeros(0, 2));

% Wall time and the process's processor time (all threads: the software
% rasteriser draws in threads of its own), after glFinish.
function t = finishAndTime(win)
  Screen('BeginOpenGL', win); glFinish(); Screen('EndOpenGL', win);
  t = [GetSecs, cputime];
end

for r = 1:rounds
  for count = [100 1000]
    Screen('BlendFunction', win, 'GL_ONE', 'GL_ONE');
    for f = 1:frames
      x = rand(1, count) * (w - 64) + 32; y = rand(1, count) * (h - 64) + 32;
      rects = [x - 32; y - 32; x + 32; y + 32];
      angles = rand(1, count) * 360;
      params = repmat([0; 0.1; 8; 0.5; 1; 0; 0; 0], 1, count);
      params(1, :) = rand(1, count) * 360;
      Screen('FillRect', win, 128);
      t0 = finishAndTime(win);
      Screen('DrawTextures', win, gabor, [], rects, angles, [], [], [], [], kPsychDontDoRotation, params);
      t1 = finishAndTime(win);
      Screen('Flip', win, 0, 0, 2);
      if count == 100
        times.g100(end + 1, :) = t1 - t0;
      else
        times.g1000(end + 1, :) = t1 - t0;
      end
    end
  end
  Screen('BlendFunction', win, 'GL_SRC_ALPHA', 'GL_ONE_MINUS_SRC_ALPHA');
  for f = 1:frames
    Screen('FillRect', win, 128);
    t0 = finishAndTime(win);
    Screen('DrawTexture', win, grating, [], [], 0, [], [], [], [], [], [rand * 360, 0.05, 0.5, 0]);
    t1 = finishAndTime(win);
    Screen('Flip', win, 0, 0, 2);
    times.grating(end + 1, :) = t1 - t0;
  end
end
m = @(t) 1000 * median(t);
printf('psychtoolbox 100 Gabors 64x64: %.3f ms (processor %.3f ms)\n', m(times.g100(:, 1)), m(times.g100(:, 2)));
printf('psychtoolbox 1000 Gabors 64x64: %.3f ms (processor %.3f ms)\n', m(times.g1000(:, 1)), m(times.g1000(:, 2)));
printf('psychtoolbox full-screen grating: %.3f ms (processor %.3f ms)\n', m(times.grating(:, 1)), m(times.grating(:, 2)));
sca;
