@notopics
@width 30
